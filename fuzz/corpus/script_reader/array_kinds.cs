Int i[ = {1, 2}
Object o[ = {This}
Real r[ = {1.5}
Angle a[ = {90, 180}
Position p[ = {{1, 2, 3}}
Velocity v[ = {{4, 5, 6}}
Orientation q[ = {{1, 2, 3, 4}}
Rotation t[ = {{5, 6, 7, 8}}
String s[ = {"a", "b"}
Rotation .Turns[ = {{1, 2, 3, 4}, {5, 6, 7, 8}}
Position .Points[ = {{1, 2, 3}}
Print t[0]
Print p
t[1] = {9, 10, 11, 12}
i[3] = 7
Print i
Print Turns[1]
