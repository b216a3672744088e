#include "lab/Extended80.h"

#include <cstdio>
#include <cstring>
#include <string>

std::string Hex80(Extended80 Value) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "%04x%08x%08x", Value.SignExponent,
                unsigned(Value.Significand >> 32), unsigned(Value.Significand));
  return Text;
}

bool ReadHex80(const std::string& Text, Extended80* Value) {
  if (Text.size() != 20 || Text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  Value->SignExponent = uint16_t(std::stoul(Text.substr(0, 4), nullptr, 16));
  Value->Significand = std::stoull(Text.substr(4), nullptr, 16);
  return true;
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
