10
hall.txt
rilo50
