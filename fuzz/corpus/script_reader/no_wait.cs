Sleep(100) &
Execute("Sleep(10)") &
Run("x.cs") &
Print 1
return