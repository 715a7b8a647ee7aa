10
nosuch/hallÃ©ÿ.txt
hall.ans
