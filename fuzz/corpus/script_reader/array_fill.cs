Int[] a
Real[] r
Object[] o
Int i = 0
while i < 3000 {
a[i] = i * 7
r[i] = i
o = o + This
i = i + 1
}
a[5000] = 1
Print a[2999]
Print r[2999]
