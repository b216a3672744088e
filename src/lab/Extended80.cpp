#include "lab/Extended80.h"

#include <cstdio>
#include <cstring>

std::string Hex80(Extended80 Value) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "%04x%08x%08x", Value.SignExponent,
                unsigned(Value.Significand >> 32), unsigned(Value.Significand));
  return Text;
}

void StoreExtended80(unsigned char* Place, Extended80 Value) {
  std::memcpy(Place, &Value.Significand, 8);
  std::memcpy(Place + 8, &Value.SignExponent, 2);
}

Extended80 LoadExtended80(const unsigned char* Place) {
  Extended80 Value;
  std::memcpy(&Value.Significand, Place, 8);
  std::memcpy(&Value.SignExponent, Place + 8, 2);
  return Value;
}
