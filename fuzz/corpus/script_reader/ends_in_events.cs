Int x = 1
on Contact:
Print x
events