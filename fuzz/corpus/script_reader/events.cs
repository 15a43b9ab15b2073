on Contact: Msg(Obj, Hit)
on +Above, -Above: Print Obj
events ~all, Contact
QuestionYesNo(Prompt) { option Yes { Print 1 } option No { Print 2 } }
Int Add(Int a, Int b = 1) { return }
start:
r << Hit(5)
obj.Print(1)&
## block
comment ## # line
Print x, (y), Random(5)
+ 2
