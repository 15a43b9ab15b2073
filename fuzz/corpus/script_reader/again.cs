Run("again.cs")
Print "again"
