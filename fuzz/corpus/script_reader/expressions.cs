x + (a - b) * c
a - b - c
a = b = c
a -5
x = -5
-b
!Print(1)
sane
Object o = @1F
Int n = NULL
a && b <= c || !(d != e)
} ignored