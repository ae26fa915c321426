#pragma once
// One cell of a cached list row: a number the row's owner may keep, the text shown and the
// image shown (below 0: none).
#include <cstdint>

#include "core/STLString.h"

class CListCtrlObject {
public:
    CListCtrlObject() = default;
    virtual ~CListCtrlObject() = default;
    CListCtrlObject(const CListCtrlObject&) = default;
    CListCtrlObject& operator=(const CListCtrlObject&) = default;

    // Sets text and image; true when either differed, so that a refill can tell whether the
    // row must be repainted.
    bool set(const char* text, int32_t image)
    {
        const bool changed = !m_strText.isEqual(text) || m_nImage != image;
        m_strText.assign(text);
        m_nImage = image;
        return changed;
    }

    friend bool operator==(const CListCtrlObject& a, const CListCtrlObject& b)
    {
        return a.m_nValue == b.m_nValue && a.m_strText.isEqual(b.m_strText) && a.m_nImage == b.m_nImage;
    }

    uint32_t m_nValue = 0;
    CSTLString m_strText;
    int32_t m_nImage = -1;
};
