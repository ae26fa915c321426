#pragma once
// The type of a bridge or device: type code and the manufacturer's and model's texts. Base of
// every type, configured and physical record; copying a derived record into it keeps only these.
#include <cstdint>

#include "core/STLString.h"

class CGenDevTypeInfo {
public:
    CGenDevTypeInfo() = default;
    virtual ~CGenDevTypeInfo() = default;
    CGenDevTypeInfo(const CGenDevTypeInfo&) = default;
    CGenDevTypeInfo& operator=(const CGenDevTypeInfo&) = default;

    int32_t m_devType = 0;
    CSTLString m_strManufacturer;
    CSTLString m_strModel;
};
