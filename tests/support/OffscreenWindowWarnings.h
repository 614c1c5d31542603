#pragma once

namespace QuorinTest {

// The offscreen platform can neither fade nor raise windows, and warns at every step of a toast's
// fade and at every toast shown. Drops exactly those warnings and passes everything else on. Call
// it from initTestCase(), after QtTest has installed its own message handler.
void dropOffscreenWindowWarnings();

} // namespace QuorinTest
