#pragma once
// The application state: whether the program is offline (editing the configuration) or online
// (connected to the network), and which main view is shown.
class CAppState {
public:
    class CMode {
    public:
        enum { OFFLINE = 0, ONLINE = 1 };
        explicit CMode(int value = OFFLINE) : m_iValue(value) {}
        int getValue() const { return m_iValue; }
        bool operator==(const CMode& other) const { return m_iValue == other.m_iValue; }

    private:
        int m_iValue;
    };

    class CAppView {
    public:
        enum { CHANNEL_LIST = 0, DEVICE_LIST = 1, GROUP_OVERVIEW = 2, PWR_GROUP_LIST = 3, DEVICE_DETAILS = 4 };
        explicit CAppView(int value = DEVICE_LIST) : m_iValue(value) {}
        int getValue() const { return m_iValue; }
        bool operator==(const CAppView& other) const { return m_iValue == other.m_iValue; }

    private:
        int m_iValue;
    };

    CAppState() = default;
    CAppState(const CAppState&) = default;
    CAppState& operator=(const CAppState&) = default;
    virtual ~CAppState() = default;

    virtual bool isEqual(const CAppState& other) const;
    virtual bool isDifferent(const CAppState& other) const;
    // Only offline and online are modes: any other value is refused and nothing changes.
    virtual bool setMode(const CMode& mode);
    virtual CMode getMode() const;
    // A view number outside the five views shows the device list.
    virtual void setView(const CAppView& view);
    virtual CAppView getView() const;
    virtual bool assign(const CAppState& other);
    virtual const CAppState& getState() const;

private:
    CMode m_mode{CMode::OFFLINE};
    CAppView m_view{CAppView::DEVICE_LIST};
};
