10
hall.txt
SCORE.DAT
