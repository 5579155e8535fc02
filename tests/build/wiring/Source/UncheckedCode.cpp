// A source of the wiring probe; configuring stops before anything compiles.
