#include "gfx/objects/vulkan_storage.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_memory_objects.h"
#include "gfx/state/gl_state_savers.h"

// Every Vulkan function is looked up through vkGetInstanceProcAddr, found in the library opened at
// run time: nothing links libvulkan.
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace Ky {

namespace {

using Uuid = std::array<GLubyte, GL_UUID_SIZE_EXT>;
static_assert(GL_UUID_SIZE_EXT == VK_UUID_SIZE, "GL and Vulkan UUIDs are of one size");

// The context's driver UUID and the UUIDs of the devices it runs on.
struct ContextUuids {
    Uuid driver{};
    std::vector<Uuid> devices;

    static ContextUuids current() {
        ContextUuids uuids;
        glGetUnsignedBytevEXT(GL_DRIVER_UUID_EXT, uuids.driver.data());
        GLint count = 0;
        glGetIntegerv(GL_NUM_DEVICE_UUIDS_EXT, &count);
        uuids.devices.resize(std::size_t(std::max(count, 0)));
        for (GLuint i = 0; i < uuids.devices.size(); ++i)
            glGetUnsignedBytei_vEXT(GL_DEVICE_UUID_EXT, i, uuids.devices[i].data());
        return uuids;
    }

    bool match(const VkPhysicalDeviceIDProperties& ids) const {
        if (std::memcmp(ids.driverUUID, driver.data(), VK_UUID_SIZE) != 0)
            return false;
        for (const Uuid& device : devices) {
            if (std::memcmp(ids.deviceUUID, device.data(), VK_UUID_SIZE) == 0)
                return true;
        }
        return false;
    }
};

// The Vulkan format whose image measures the storage of a texture in internalFormat. The image only
// measures the memory (its size, alignment and memory types): GL lays the texels out, and reads
// and writes them, itself. So each format maps to the 8-bit format of the texel's size in GL's
// storage, where a texel of three bytes takes four (as Mesa keeps it, and never less than a
// driver needs).
VkFormat measuringFormat(std::uint32_t internalFormat) {
    switch (internalFormat) {
    case GL_RGBA8:
    case GL_SRGB8_ALPHA8:
    case GL_RGB8:
    case GL_SRGB8:
        return VK_FORMAT_R8G8B8A8_UNORM;
    case GL_LUMINANCE8_ALPHA8:
    case GL_SLUMINANCE8_ALPHA8:
        return VK_FORMAT_R8G8_UNORM;
    case GL_LUMINANCE8:
    case GL_SLUMINANCE8:
        return VK_FORMAT_R8_UNORM;
    default:
        return VK_FORMAT_UNDEFINED;
    }
}

// What GL may do with a texture: sample it, copy from and to it, and draw into it (mipmap
// generation does on some drivers).
constexpr VkImageUsageFlags textureUsage =
    VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

// A Vulkan structure of the given type, every other field zero, chained to next.
template <class Struct> Struct vulkanStruct(VkStructureType type, void* next = nullptr) {
    Struct made{};
    made.sType = type;
    made.pNext = next;
    return made;
}

// The least storage whose pages are warmed before its texture is written: below, their first
// touch costs the uploads a few milliseconds in all.
constexpr std::size_t warmedBytes = std::size_t(4) << 20;

constexpr VkExternalMemoryHandleTypeFlagBits handleType =
    VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;

// A file descriptor closed when the scope ends, unless it was released.
class FileDescriptor {
public:
    FileDescriptor() = default;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    explicit FileDescriptor(int fd) : fd_(fd) {}
    int* out() { return &fd_; }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

} // namespace

// The members of VulkanStorage::Vulkan (a named namespace: a type with linkage holds them).
namespace VulkanStorageParts {

// The Vulkan library, open while the object lives.
class Library {
public:
    Library() : handle_(dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    PFN_vkGetInstanceProcAddr getInstanceProcAddr() const {
        return handle_ != nullptr ? reinterpret_cast<PFN_vkGetInstanceProcAddr>(
                                        dlsym(handle_, "vkGetInstanceProcAddr"))
                                  : nullptr;
    }

private:
    void* handle_;
};

// A Vulkan object destroyed, when the scope ends, by destroy(owner, handle, nullptr): an
// instance's or a device's child, or the instance or device itself (without an owner).
template <class Owner, class Handle, class Destroy> class VulkanObject {
public:
    VulkanObject() = default;
    ~VulkanObject() { reset(); }
    VulkanObject(const VulkanObject&) = delete;
    VulkanObject& operator=(const VulkanObject&) = delete;

    // Takes handle, made by owner, to be destroyed by destroy.
    void own(Owner owner, Handle handle, Destroy destroy) {
        reset();
        owner_ = owner;
        handle_ = handle;
        destroy_ = destroy;
    }
    Handle get() const { return handle_; }
    // Destroys the object now.
    void reset() {
        if (handle_ == VK_NULL_HANDLE)
            return;
        if constexpr (std::is_same_v<Owner, std::nullptr_t>)
            destroy_(handle_, nullptr);
        else
            destroy_(owner_, handle_, nullptr);
        handle_ = VK_NULL_HANDLE;
    }

private:
    Owner owner_{};
    Handle handle_ = VK_NULL_HANDLE;
    Destroy destroy_ = nullptr;
};

} // namespace VulkanStorageParts

struct VulkanStorage::Vulkan {
    // Declared in the order of their making: the device goes first, the library last.
    VulkanStorageParts::Library library;
    VulkanStorageParts::VulkanObject<std::nullptr_t, VkInstance, PFN_vkDestroyInstance> instance;
    VulkanStorageParts::VulkanObject<std::nullptr_t, VkDevice, PFN_vkDestroyDevice> device;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;

    PFN_vkGetPhysicalDeviceImageFormatProperties2 getImageFormatProperties = nullptr;
    PFN_vkCreateImage createImage = nullptr;
    PFN_vkDestroyImage destroyImage = nullptr;
    PFN_vkGetImageMemoryRequirements getImageMemoryRequirements = nullptr;
    PFN_vkAllocateMemory allocateMemory = nullptr;
    PFN_vkFreeMemory freeMemory = nullptr;
    PFN_vkGetMemoryFdKHR getMemoryFd = nullptr;

    // Makes the instance and the device of the context whose UUIDs are given; false when either
    // cannot be made.
    bool start(const ContextUuids& context);

private:
    bool createInstance(PFN_vkGetInstanceProcAddr getInstanceProcAddr);
    // The physical device of the context that exports memory as file descriptors, or null.
    VkPhysicalDevice findDevice(PFN_vkGetInstanceProcAddr getInstanceProcAddr,
                                const ContextUuids& context) const;
    bool createDevice(PFN_vkGetInstanceProcAddr getInstanceProcAddr);
};

namespace {

// Looks an instance's function up under its own type.
template <class Function>
Function instanceFunction(PFN_vkGetInstanceProcAddr getInstanceProcAddr, VkInstance instance,
                          const char* name) {
    return reinterpret_cast<Function>(getInstanceProcAddr(instance, name));
}

constexpr const char* memoryFdExtension = VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME;

} // namespace

bool VulkanStorage::Vulkan::start(const ContextUuids& context) {
    const PFN_vkGetInstanceProcAddr getInstanceProcAddr = library.getInstanceProcAddr();
    if (getInstanceProcAddr == nullptr || !createInstance(getInstanceProcAddr))
        return false;
    physicalDevice = findDevice(getInstanceProcAddr, context);
    return physicalDevice != VK_NULL_HANDLE && createDevice(getInstanceProcAddr);
}

bool VulkanStorage::Vulkan::createInstance(PFN_vkGetInstanceProcAddr getInstanceProcAddr) {
    // A loader of Vulkan 1.0 lacks vkEnumerateInstanceVersion and the queries used below.
    const auto enumerateVersion = instanceFunction<PFN_vkEnumerateInstanceVersion>(
        getInstanceProcAddr, VK_NULL_HANDLE, "vkEnumerateInstanceVersion");
    const auto create = instanceFunction<PFN_vkCreateInstance>(getInstanceProcAddr, VK_NULL_HANDLE,
                                                               "vkCreateInstance");
    std::uint32_t version = 0;
    if (enumerateVersion == nullptr || create == nullptr ||
        enumerateVersion(&version) != VK_SUCCESS || version < VK_API_VERSION_1_1)
        return false;
    auto application = vulkanStruct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    application.pApplicationName = "kyplayer";
    application.apiVersion = VK_API_VERSION_1_1;
    auto info = vulkanStruct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    info.pApplicationInfo = &application;
    VkInstance made = VK_NULL_HANDLE;
    if (create(&info, nullptr, &made) != VK_SUCCESS)
        return false;
    const auto destroy =
        instanceFunction<PFN_vkDestroyInstance>(getInstanceProcAddr, made, "vkDestroyInstance");
    if (destroy == nullptr)
        return false; // a loader without it cannot be used, nor its instance ended
    instance.own(nullptr, made, destroy);
    return true;
}

VkPhysicalDevice VulkanStorage::Vulkan::findDevice(PFN_vkGetInstanceProcAddr getInstanceProcAddr,
                                                   const ContextUuids& context) const {
    const VkInstance in = instance.get();
    const auto enumerate = instanceFunction<PFN_vkEnumeratePhysicalDevices>(
        getInstanceProcAddr, in, "vkEnumeratePhysicalDevices");
    const auto properties = instanceFunction<PFN_vkGetPhysicalDeviceProperties2>(
        getInstanceProcAddr, in, "vkGetPhysicalDeviceProperties2");
    const auto extensions = instanceFunction<PFN_vkEnumerateDeviceExtensionProperties>(
        getInstanceProcAddr, in, "vkEnumerateDeviceExtensionProperties");
    if (enumerate == nullptr || properties == nullptr || extensions == nullptr)
        return VK_NULL_HANDLE;
    std::uint32_t count = 0;
    if (enumerate(in, &count, nullptr) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    std::vector<VkPhysicalDevice> devices(count);
    if (enumerate(in, &count, devices.data()) < 0)
        return VK_NULL_HANDLE;
    devices.resize(count);
    for (const VkPhysicalDevice device : devices) {
        auto ids = vulkanStruct<VkPhysicalDeviceIDProperties>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES);
        auto all = vulkanStruct<VkPhysicalDeviceProperties2>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &ids);
        properties(device, &all);
        if (all.properties.apiVersion < VK_API_VERSION_1_1 || !context.match(ids))
            continue;
        std::uint32_t extensionCount = 0;
        if (extensions(device, nullptr, &extensionCount, nullptr) != VK_SUCCESS)
            continue;
        std::vector<VkExtensionProperties> offered(extensionCount);
        if (extensions(device, nullptr, &extensionCount, offered.data()) < 0)
            continue;
        offered.resize(extensionCount);
        for (const VkExtensionProperties& extension : offered) {
            if (std::strcmp(extension.extensionName, memoryFdExtension) == 0)
                return device;
        }
    }
    return VK_NULL_HANDLE;
}

bool VulkanStorage::Vulkan::createDevice(PFN_vkGetInstanceProcAddr getInstanceProcAddr) {
    const VkInstance in = instance.get();
    const auto create =
        instanceFunction<PFN_vkCreateDevice>(getInstanceProcAddr, in, "vkCreateDevice");
    const auto deviceProcAddr =
        instanceFunction<PFN_vkGetDeviceProcAddr>(getInstanceProcAddr, in, "vkGetDeviceProcAddr");
    getImageFormatProperties = instanceFunction<PFN_vkGetPhysicalDeviceImageFormatProperties2>(
        getInstanceProcAddr, in, "vkGetPhysicalDeviceImageFormatProperties2");
    if (create == nullptr || deviceProcAddr == nullptr || getImageFormatProperties == nullptr)
        return false;
    // No work is ever sent: the one queue is there because a device must have one.
    const float priority = 1.0f;
    auto queue = vulkanStruct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queue.queueFamilyIndex = 0;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    auto info = vulkanStruct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = &memoryFdExtension;
    VkDevice made = VK_NULL_HANDLE;
    if (create(physicalDevice, &info, nullptr, &made) != VK_SUCCESS)
        return false;
    const auto destroy =
        reinterpret_cast<PFN_vkDestroyDevice>(deviceProcAddr(made, "vkDestroyDevice"));
    if (destroy == nullptr)
        return false; // a driver without it cannot be used, nor its device ended
    device.own(nullptr, made, destroy);
    const auto function = [&](auto& pointer, const char* name) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(
            deviceProcAddr(made, name));
        return pointer != nullptr;
    };
    return function(createImage, "vkCreateImage") && function(destroyImage, "vkDestroyImage") &&
           function(getImageMemoryRequirements, "vkGetImageMemoryRequirements") &&
           function(allocateMemory, "vkAllocateMemory") && function(freeMemory, "vkFreeMemory") &&
           function(getMemoryFd, "vkGetMemoryFdKHR");
}

VulkanStorage::VulkanStorage(std::unique_ptr<Vulkan> vulkan) : vulkan_(std::move(vulkan)) {}

VulkanStorage::~VulkanStorage() = default;

std::unique_ptr<VulkanStorage> VulkanStorage::open() {
    if (!loadGlMemoryObjectEntryPoints())
        return nullptr;
    auto vulkan = std::make_unique<Vulkan>();
    if (!vulkan->start(ContextUuids::current()))
        return nullptr;
    return std::unique_ptr<VulkanStorage>(new VulkanStorage(std::move(vulkan)));
}

ImportedStorage::Storage VulkanStorage::storage2d(std::uint32_t texture, int levels,
                                                  std::uint32_t internalFormat, std::int32_t width,
                                                  std::int32_t height) const {
    const Vulkan& vk = *vulkan_;
    const VkFormat format = measuringFormat(internalFormat);
    if (format == VK_FORMAT_UNDEFINED || width < 1 || height < 1 || levels < 1)
        return {};
    // The device must make such an image and export its memory.
    auto externalInfo = vulkanStruct<VkPhysicalDeviceExternalImageFormatInfo>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_IMAGE_FORMAT_INFO);
    externalInfo.handleType = handleType;
    auto formatInfo = vulkanStruct<VkPhysicalDeviceImageFormatInfo2>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_IMAGE_FORMAT_INFO_2, &externalInfo);
    formatInfo.format = format;
    formatInfo.type = VK_IMAGE_TYPE_2D;
    formatInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    formatInfo.usage = textureUsage;
    auto external = vulkanStruct<VkExternalImageFormatProperties>(
        VK_STRUCTURE_TYPE_EXTERNAL_IMAGE_FORMAT_PROPERTIES);
    auto limits = vulkanStruct<VkImageFormatProperties2>(
        VK_STRUCTURE_TYPE_IMAGE_FORMAT_PROPERTIES_2, &external);
    if (vk.getImageFormatProperties(vk.physicalDevice, &formatInfo, &limits) != VK_SUCCESS)
        return {};
    const VkImageFormatProperties& most = limits.imageFormatProperties;
    const VkExternalMemoryProperties& memory = external.externalMemoryProperties;
    // An allocation made for one image alone could not be measured by an image that then goes.
    if ((memory.externalMemoryFeatures & VK_EXTERNAL_MEMORY_FEATURE_EXPORTABLE_BIT) == 0 ||
        (memory.externalMemoryFeatures & VK_EXTERNAL_MEMORY_FEATURE_DEDICATED_ONLY_BIT) != 0 ||
        std::uint32_t(width) > most.maxExtent.width ||
        std::uint32_t(height) > most.maxExtent.height || std::uint32_t(levels) > most.maxMipLevels)
        return {};

    const VkDevice device = vk.device.get();
    auto externalImage = vulkanStruct<VkExternalMemoryImageCreateInfo>(
        VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO);
    externalImage.handleTypes = handleType;
    auto imageInfo =
        vulkanStruct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO, &externalImage);
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = format;
    imageInfo.extent = {std::uint32_t(width), std::uint32_t(height), 1};
    imageInfo.mipLevels = std::uint32_t(levels);
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = textureUsage;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage image = VK_NULL_HANDLE;
    if (vk.createImage(device, &imageInfo, nullptr, &image) != VK_SUCCESS)
        return {};
    VulkanStorageParts::VulkanObject<VkDevice, VkImage, PFN_vkDestroyImage> measure;
    measure.own(device, image, vk.destroyImage);
    VkMemoryRequirements requirements{};
    vk.getImageMemoryRequirements(device, image, &requirements);
    if (requirements.memoryTypeBits == 0)
        return {};

    auto exportInfo =
        vulkanStruct<VkExportMemoryAllocateInfo>(VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO);
    exportInfo.handleTypes = handleType;
    auto allocateInfo =
        vulkanStruct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, &exportInfo);
    allocateInfo.allocationSize = requirements.size;
    // The first memory type the image may use.
    while ((requirements.memoryTypeBits >> allocateInfo.memoryTypeIndex & 1u) == 0)
        ++allocateInfo.memoryTypeIndex;
    VkDeviceMemory allocated = VK_NULL_HANDLE;
    if (vk.allocateMemory(device, &allocateInfo, nullptr, &allocated) != VK_SUCCESS)
        return {};
    // Freed once GL has imported it: the GL memory object holds the pages from then on.
    VulkanStorageParts::VulkanObject<VkDevice, VkDeviceMemory, PFN_vkFreeMemory> memoryHeld;
    memoryHeld.own(device, allocated, vk.freeMemory);
    auto fdInfo = vulkanStruct<VkMemoryGetFdInfoKHR>(VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR);
    fdInfo.memory = allocated;
    fdInfo.handleType = handleType;
    FileDescriptor fd;
    if (vk.getMemoryFd(device, &fdInfo, fd.out()) != VK_SUCCESS)
        return {};

    // A copy that finds the driver's mappings of the memory, to warm them.
    const FileDescriptor mapped(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));

    GLuint memoryObject = 0;
    glCreateMemoryObjectsEXT(1, &memoryObject);
    if (memoryObject == 0)
        return {};
    // GL owns the descriptor from here on.
    glImportMemoryFdEXT(memoryObject, requirements.size, GL_HANDLE_TYPE_OPAQUE_FD_EXT,
                        fd.release());
    GLint immutable = GL_FALSE;
    {
        ActiveTextureBindingGuard binding(GL_TEXTURE_2D, texture);
        glTexStorageMem2DEXT(GL_TEXTURE_2D, levels, internalFormat, width, height, memoryObject, 0);
        // A storage the import cannot hold (a texel larger than measured) is refused without an
        // error: the texture is then still without storage.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    }
    if (immutable == GL_FALSE) {
        glDeleteMemoryObjectsEXT(1, &memoryObject);
        return {};
    }
    Storage storage;
    storage.memoryObject = memoryObject;
    // Vulkan's own mapping goes with its memory, first: only GL's are left to warm.
    memoryHeld.reset();
    if (mapped.get() >= 0)
        storage.warmer = PageWarmer::start(mapped.get(), warmedBytes);
    return storage;
}

} // namespace Ky
