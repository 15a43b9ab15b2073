Int n = 0
while n < 3 {
Print n
n += 1
}
Print(1, 2)
Help()
Foo(1)
Int f(Int a) {
Print a
}
QuestionX(a) {
option A
Print 1
}
