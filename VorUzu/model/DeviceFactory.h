#pragma once
// Knows every bridge and amplifier model the program supports: one type record per model,
// answers type questions, maps model identities and old files' type numbers to type codes, and
// creates the node of a bridge or device of a given type code.
//
// The node classes themselves belong to the drivers. The factory builds them through creators
// that the network service installs per node class, so new driver classes plug in without a
// change here; without its creator a node class cannot be created (null, as when memory runs
// out).
#include <functional>
#include <memory>
#include <vector>

#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/DeviceTypeInfo.h"
#include "VorUzu/model/IBridgeFactory.h"
#include "VorUzu/model/IDeviceFactory.h"

class CEthServer;
class CUniqueIDFactory;

class CDeviceFactory : public IBridgeFactory, public IDeviceFactory {
public:
    // A type record together with the model identity it stands for (its tag).
    class CBridgeTypeInfoAndTag : public CBridgeTypeInfo {
    public:
        virtual void getTag(tagDEV_MODEL_ID& tag) const { tag = m_tag; }

    protected:
        tagDEV_MODEL_ID m_tag;
    };
    class CDeviceTypeInfoAndTag : public CDeviceTypeInfo {
    public:
        virtual void getTag(tagDEV_MODEL_ID& tag) const { tag = m_tag; }

    protected:
        // Tag, model text and channel count from the model table row of the key.
        CDeviceTypeInfoAndTag(int key, int type);

    private:
        tagDEV_MODEL_ID m_tag;
    };
    // The amplifier records differ only in their model table key and type code.
    template <int KEY, int TYPE>
    class CDeviceRecord : public CDeviceTypeInfoAndTag {
    public:
        CDeviceRecord() : CDeviceTypeInfoAndTag(KEY, TYPE) {}
    };

    class P21_RBX24E : public CBridgeTypeInfoAndTag {
    public:
        P21_RBX24E();
    };
    using P1_M90_4 = CDeviceRecord<7, DEVICE_TYPE_NS::E_P1_M90_4>;
    using P1_M70_4 = CDeviceRecord<2, DEVICE_TYPE_NS::E_P1_M70_4>;
    using P1_M50_4 = CDeviceRecord<3, DEVICE_TYPE_NS::E_P1_M50_4>;
    using P1_M34_4 = CDeviceRecord<4, DEVICE_TYPE_NS::E_P1_M34_4>;
    using P1_M18_4 = CDeviceRecord<5, DEVICE_TYPE_NS::E_P1_M18_4>;
    using P34_M30_8 = CDeviceRecord<17, DEVICE_TYPE_NS::E_P34_M30_8>;
    using P34_M14_8 = CDeviceRecord<14, DEVICE_TYPE_NS::E_P34_M14_8>;
    using P34_M14_4 = CDeviceRecord<15, DEVICE_TYPE_NS::E_P34_M14_4>;
    using P34_M7_4 = CDeviceRecord<16, DEVICE_TYPE_NS::E_P34_M7_4>;
    using P38_VT_9500 = CDeviceRecord<26, DEVICE_TYPE_NS::E_P38_VT_9500>;
    using P38_VT_8500 = CDeviceRecord<20, DEVICE_TYPE_NS::E_P38_VT_8500>;
    using P38_VT_7000_Q = CDeviceRecord<22, DEVICE_TYPE_NS::E_P38_VT_7000_Q>;
    using P38_VT_6000 = CDeviceRecord<23, DEVICE_TYPE_NS::E_P38_VT_6000>;
    using P38_VT_4500 = CDeviceRecord<21, DEVICE_TYPE_NS::E_P38_VT_4500>;
    using P38_VT_4000_Q = CDeviceRecord<25, DEVICE_TYPE_NS::E_P38_VT_4000_Q>;
    using P38_VT_2500 = CDeviceRecord<24, DEVICE_TYPE_NS::E_P38_VT_2500>;
    // What a type query answers for a code no record has; also the unknown device's type.
    class UNKNOWN_DEVICE : public CDeviceTypeInfo {
    public:
        UNKNOWN_DEVICE();
    };

    // The device node classes; the type code decides which one a device gets.
    enum ENodeClass { E_NODE_P1, E_NODE_P34, E_NODE_P38, E_NODE_UNKNOWN, E_NODE_CLASSES };
    using DeviceCreator = std::function<IDevice*(const CDeviceTypeInfo& type, int deviceNumber)>;
    using BridgeCreator =
        std::function<IBridge*(const CBridgeTypeInfo& type, int subnet, CEthServer* server)>;

    CDeviceFactory(CEthServer* ethServer, CUniqueIDFactory* uidFactory);
    ~CDeviceFactory() override;
    CDeviceFactory(const CDeviceFactory&) = delete;
    CDeviceFactory& operator=(const CDeviceFactory&) = delete;

    void setDeviceCreator(ENodeClass nodeClass, DeviceCreator creator);
    void setBridgeCreator(BridgeCreator creator);

    void getBridgeTypes(std::vector<CGenDevTypeInfo>& types) override;
    IBridge* createBridge(const int& type, int subnet) override;
    bool getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type) override;

    void getDeviceTypes(std::vector<CGenDevTypeInfo>& types, const int& bridgeType) override;
    IDevice* createDevice(const int& type, int deviceNumber) override;
    bool getDeviceTypeInfo(CDeviceTypeInfo& info, const int& type) override;

    // A bridge or device type has the identity's platform id, model number and third value
    // (the variant is not compared).
    bool isSupported(const tagDEV_MODEL_ID& model) const;
    // Type code and texts of the bridge or device type of that code; false with type 0 and the
    // unknown texts when none has it.
    bool getTypeInfo(CGenDevTypeInfo& info, const int& type) const;
    // The model identity that files store for a type; all 0 when no type has the code.
    bool getModelId(tagDEV_MODEL_ID& model, const int& type) const;

    // The type of the first model table row with the identity's platform id and model
    // number; 0 when no row, or a row without a type, matches.
    static void devTypeFromModel(int& type, const tagDEV_MODEL_ID& model);
    // The type of an older file's device type number: 1-5 become 2-6, anything else 0.
    static int devTypeFromLegacyCode(const unsigned& legacyType);

private:
    const CBridgeTypeInfoAndTag* findBridgeType(int type) const;
    const CDeviceTypeInfoAndTag* findDeviceType(int type) const;
    static ENodeClass nodeClassOf(int type);

    CEthServer* m_pEthServer;
    [[maybe_unused]] CUniqueIDFactory* m_pUIDFactory;  // handed over; no operation needs it
    std::vector<std::unique_ptr<CBridgeTypeInfoAndTag>> m_bridgeTypes;
    std::vector<std::unique_ptr<CDeviceTypeInfoAndTag>> m_deviceTypes;
    std::unique_ptr<UNKNOWN_DEVICE> m_pUnknownDevice;
    BridgeCreator m_bridgeCreator;
    DeviceCreator m_deviceCreators[E_NODE_CLASSES];
};
