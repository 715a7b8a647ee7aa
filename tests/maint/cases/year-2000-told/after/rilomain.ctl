10
hall.txt
hall.ans
