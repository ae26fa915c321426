/*
 * A property that owns its text and takes and gives it only as a string.
 */
#pragma once
// A text property.
#include "VorUzu/model/UcaProperty.h"
#include "core/STLString.h"

class CUcaString : public CUcaProperty {
public:
    // The owner comes before the value here, unlike in the integer and boolean properties.
    CUcaString(int index, IUcaContainer* owner, const char* text, bool readOnly)
        : CUcaProperty(index, readOnly, owner), m_strValue(text)
    {
    }

    using CUcaProperty::getProperty;
    using CUcaProperty::setProperty;
    bool setProperty(int index, const IString& value) override;
    bool getProperty(int index, IString& value) override;

    // The reference shows later writes too; copy it to keep the present text.
    const CSTLString& getValue() const { return m_strValue; }

private:
    CSTLString m_strValue;
};
