#pragma once
// Lets the device factory create the amplifier driver nodes of the three platforms, so that a
// configuration naming their type codes gets them. The network service installs them with its
// factory.
class CDeviceFactory;

void installAmplifierNodeClasses(CDeviceFactory& factory);
