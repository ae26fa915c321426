#pragma once
// The network service's two lock levels as scope holders: the tree lock alone, and all three
// locks in their fixed order. Every path out of an operation, a thrown exception among them,
// releases what the operation took.
#include "VorUzu/Network.h"

class CNetwork::CTreeLock {
public:
    explicit CTreeLock(CNetwork& network) : m_network(network) { m_network.lock(); }
    ~CTreeLock() { m_network.unlock(); }
    CTreeLock(const CTreeLock&) = delete;
    CTreeLock& operator=(const CTreeLock&) = delete;

private:
    CNetwork& m_network;
};

class CNetwork::CAllLock {
public:
    explicit CAllLock(CNetwork& network) : m_network(network) { m_network.lockAll(); }
    ~CAllLock() { m_network.unlockAll(); }
    CAllLock(const CAllLock&) = delete;
    CAllLock& operator=(const CAllLock&) = delete;

private:
    CNetwork& m_network;
};
