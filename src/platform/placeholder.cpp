// placeholder until the platform core lands
