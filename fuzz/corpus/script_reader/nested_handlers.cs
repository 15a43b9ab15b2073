Int .Speed = 0
on Set:
if Speed > 10 {Speed = 10} else {}
Print Speed
on Contact:
Int mine = Speed
Sleep(100)
Print mine
Speed = 50
