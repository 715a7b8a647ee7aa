10
hall.txt
sub/hall.ans
