Object screen = System.Screen
screen.DepthBits = 16
Object chain = New("Render")
Connect(System.Render, chain.In)
