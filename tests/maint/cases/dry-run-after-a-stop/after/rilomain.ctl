10

hall.ans
