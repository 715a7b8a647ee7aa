10
fame
hall.ans
