SavedClipV1.4
Integer3( 0, 128, 0 ) "tiles/walls/stone_wall_NE.til"
Integer3( 16, 128, 2 ) "tiles/walls/stone_wall_SE.til"
