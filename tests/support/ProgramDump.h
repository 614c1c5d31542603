#pragma once

#include <QByteArray>
#include <QStringList>

namespace QuorinTest {

// The records of a robot program file, one line each, so that whole files compare as text:
//   "AP"                      the header record
//   "0 name \"p.bin\""        the name record
//   "3 22 (1,2) (0,5) (0,3)"  number, opcode, the arguments (type,value) up to the last one that
//                             is not zero, then "=v" for a result variable
//   "4 269 \"dongwu_p2\""     a record carrying a text (opcodes 269, 197, and 253 with byte 10 zero)
//   "5 273 motors 80008100 speeds 1E000100"   the four-motor records (273, 274, 198)
//   "6 ED"                    the end record
// Every record is checked as well: start bytes, checksum, next number = number + 1, reserved and
// unused bytes zero. A record that breaks a rule carries "!" and the rule at the end of its line;
// a file whose size is no multiple of 40 ends with a line "!size".
QStringList programRecords(const QByteArray& file);

// One 40-byte record from its first bytes (hex) and its next number (bytes 34-35); all else 0.
QByteArray programRecord(const char* headHex, int nextIndex);

} // namespace QuorinTest
