Run("ping.cs")
Print "pong"
