10
hall.txt
fame.ans
