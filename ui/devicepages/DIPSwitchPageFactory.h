#pragma once
// The DIP-switch page of an amplifier platform, chosen by the configured device type code:
// 1-5 the P1 page, 7-11 the P34 page, 12-18 the P38 page. Null for any other code.
class IUITab;

IUITab* createDIPSwitchPage(int deviceType);
