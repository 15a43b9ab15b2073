Object screen = System.Screen
screen.DepthBits = 16
Object chain = New("Chain")
Connect(System.Render, chain.In)
Object scene = Load("Scene.cog")
Object camera = New("Camera")
