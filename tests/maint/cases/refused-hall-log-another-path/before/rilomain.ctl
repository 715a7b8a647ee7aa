10
./sub/../LOG3
hall.ans
