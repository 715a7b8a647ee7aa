10
hall.txt
../games/rilomain.jnl
