// Registers the game's scenes and types with the engine.
