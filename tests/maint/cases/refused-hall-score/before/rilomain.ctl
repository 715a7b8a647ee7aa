10
score.dat
hall.ans
