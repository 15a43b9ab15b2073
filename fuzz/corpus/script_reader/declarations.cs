Int count = 3
Real speed
String names[;
Position p = {1, 2, 3}
p = {1, 2}
Int[] a = {1, 2, 3}
Int x = 0x1F
x += 2
while x > 0 { x = x - 1 }
do { x = x + 1 } while x < 10
if (x >= 3) { Int y = x * 2 } else x = 1
