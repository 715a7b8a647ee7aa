10
RILO7
hall.ans
