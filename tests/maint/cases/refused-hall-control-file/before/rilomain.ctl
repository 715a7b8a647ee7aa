10
rilomain.ctl
hall.ans
