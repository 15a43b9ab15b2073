Object screen = System.Screen
screen.DepthBits = 16
Object chain = New("Chain")
Connect(System.Render, chain.In)
Object scene = Load("Scene.cog")
# The camera looks at the origin, between the shapes, from 15 degrees above
# the ground in front of them (the -z side): the view is 5 units either side
# of the origin there, wide enough for all of them. Given to the game, it is
# the camera the scene is drawn through.
Object camera = New("Camera")
Object director = New("ManualCamera")
director.Distance = 5
director.Pitch = 75
director.Yaw = 0
camera.Components[0] = director
Game.Camera = camera
