// An x87 80-bit value as its bits, whatever the compiler's long double.
#pragma once

#include <cstdint>
#include <string>

struct Extended80 {
  uint16_t SignExponent;
  uint64_t Significand;
};

// Its 80 bits in 20 hexadecimal digits, sign and exponent first, as the
// results write them (3ffbcccccccccccccccd is 0.1).
std::string Hex80(Extended80 Value);
// Those 20 digits read back; false for any other text.
bool ReadHex80(const std::string& Text, Extended80* Value);
// In memory as the x87 lays it out: significand first.
void StoreExtended80(unsigned char* Place, Extended80 Value);
Extended80 LoadExtended80(const unsigned char* Place);
