Run("pong.cs")
Execute("Run('ping.cs')")
Print "ping"
