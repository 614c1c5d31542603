#pragma once

namespace QuorinTest {

// The offscreen platform cannot fade windows and warns at every step of a toast's fade. Drops
// exactly that warning and passes everything else on. Call it from initTestCase(), after QtTest
// has installed its own message handler.
void dropWindowOpacityWarnings();

} // namespace QuorinTest
