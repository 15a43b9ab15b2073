Object .Target
Real .Speed = 2.5
String s = "a;b"
if s == "A;B" s = s + 1
Real r = Target.Speed + 1.5
Target.Speed = 5
Orientation q = {1, 2, 3, 4}
r = q.w
Int n = s.Length
Object[] list
list = list + This
n = list & This
