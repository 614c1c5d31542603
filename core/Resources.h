#pragma once

// Registers the built-in resources (images, sounds, translations, the empty project) of the
// static library; called first thing by the executable and by every test.
void initResources();
