14
hall.txt
hall.ans
