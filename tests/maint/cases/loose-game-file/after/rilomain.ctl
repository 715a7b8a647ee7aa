30000
hall.txt
hall.ans
