// Runs one slang pass as RetroArch documents it, on whatever Vulkan device
// comes first (Mesa's lavapipe in the tests): the core's frame uploaded as a
// texture in its own format, `Source` sampled at binding 2 with nearest
// filtering, MVP, SourceSize, OutputSize and the parameters written into the
// uniform block at binding 0 where reflection puts them, a quad with (0, 0)
// at the top left, an RGBA8 target. Writes the target's pixels, top row
// first, four bytes each.
//
//   slang_host --vertex V.spv --fragment F.spv --source FRAME
//              --source-format rgb565|xrgb8888 --source-size WxH
//              --output-size WxH [--parameter NAME=VALUE]... --output OUT
#include "spirv_reflection.h"

#include <vulkan/vulkan.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Being noreturn lets memory_type and the checks in main end in a call to it without a return
// value or an else branch. It exits with status 1 and unwinds nothing, so Vulkan objects made so
// far are left to the end of the process.
[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "slang_host: %s\n", message.c_str());
    std::exit(1);
}

// Only VK_SUCCESS passes. Vulkan's positive codes, such as VK_INCOMPLETE, would also stop the
// program, which is why open_gpu judges the device listing itself instead of calling this.
void check(VkResult result, const char *what) {
    if (result != VK_SUCCESS)
        fail(std::string(what) + " failed with VkResult " + std::to_string(result));
}

// Binary mode keeps the bytes as they are on platforms that translate line endings, which matters
// for SPIR-V and for raw pixels alike. An empty file yields an empty vector, not an error.
std::vector<char> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Zero in both fields stands for a size that was not given. parse_size refuses zeros, so
// parse_options can tell a missing option from a parsed one by the width alone.
struct Size {
    uint32_t width = 0, height = 0;
};

// Takes text such as 203x97. A zero side is refused because Vulkan images need a non-zero extent
// and because size_vector in main divides by both sides.
Size parse_size(const std::string &text) {
    Size size;
    if (std::sscanf(text.c_str(), "%ux%u", &size.width, &size.height) != 2 || size.width == 0 ||
        size.height == 0)
        fail("bad size " + text);
    return size;
}

// Empty strings and zero sizes mark options that were not given; parse_options refuses to return
// while a required one is still in that state. The parameters may stay empty, and a name given
// twice keeps its last value.
struct Options {
    std::string vertex, fragment, source, source_format, output;
    Size source_size, output_size;
    std::map<std::string, float> parameters;
};

Options parse_options(int argc, char **argv) {
    Options options;
    // Arguments are read in flag and value pairs starting after the program name. The bound i + 1
    // < argc keeps argv[i + 1] in range, so a last flag without a value is not read here and is
    // caught by the parity test below.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--vertex")
            options.vertex = value;
        else if (flag == "--fragment")
            options.fragment = value;
        else if (flag == "--source")
            options.source = value;
        else if (flag == "--source-format")
            options.source_format = value;
        else if (flag == "--source-size")
            options.source_size = parse_size(value);
        else if (flag == "--output-size")
            options.output_size = parse_size(value);
        else if (flag == "--output")
            options.output = value;
        else if (flag == "--parameter" && value.find('=') != std::string::npos)
            options.parameters[value.substr(0, value.find('='))] =
                std::strtof(value.c_str() + value.find('=') + 1, nullptr);
        else
            fail("unknown option " + flag + " " + value);
    }
    // The program name plus whole pairs makes argc odd, so an even argc means a flag was left
    // without its value. Testing the widths is enough, since parse_size never returns a size with
    // just one side zero.
    if (argc % 2 == 0 || options.vertex.empty() || options.fragment.empty() ||
        options.source.empty() || options.output.empty() || options.output_size.width == 0 ||
        options.source_size.width == 0)
        fail("usage: see the comment at the top of slang_host.cpp");
    // An omitted format is an empty string and fails here too. From here on main can treat
    // anything that is not rgb565 as xrgb8888.
    if (options.source_format != "rgb565" && options.source_format != "xrgb8888")
        fail("--source-format is rgb565 or xrgb8888");
    return options;
}

// The one device, its queue, and what every Vulkan object needs.
struct Gpu {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    // Both the index of the queue's family and the counter that open_gpu advances while searching
    // for it, so it has to start at zero.
    uint32_t queue_family = 0;
    VkCommandPool pool = VK_NULL_HANDLE;

    // Bit i of allowed says whether the resource can live in memory type i: with allowed = 6, type
    // 0 is skipped and types 1 and 2 are considered. The first of those that has every wanted flag
    // is taken; extra flags do no harm, hence the comparison with wanted and not with zero.
    uint32_t memory_type(uint32_t allowed, VkMemoryPropertyFlags wanted) const {
        VkPhysicalDeviceMemoryProperties properties;
        vkGetPhysicalDeviceMemoryProperties(physical, &properties);
        for (uint32_t i = 0; i < properties.memoryTypeCount; i++)
            if ((allowed & (1u << i)) &&
                (properties.memoryTypes[i].propertyFlags & wanted) == wanted)
                return i;
        fail("no suitable memory type");
    }

    // Uses the size and type bits that Vulkan reported for the resource, which can be larger than
    // its pixels or bytes alone would need. Each call makes one allocation for one resource, so
    // callers bind at offset 0.
    VkDeviceMemory allocate(VkMemoryRequirements needs, VkMemoryPropertyFlags wanted) const {
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        info.allocationSize = needs.size;
        info.memoryTypeIndex = memory_type(needs.memoryTypeBits, wanted);
        VkDeviceMemory memory;
        check(vkAllocateMemory(device, &info, nullptr, &memory), "vkAllocateMemory");
        return memory;
    }
};

// Builds the objects in the order they depend on each other: instance, physical device, queue
// family, device, queue, command pool. No layers or extensions are enabled, since nothing is
// presented to a window.
Gpu open_gpu() {
    Gpu gpu;
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "scanline50 slang_host";
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo instance_info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instance_info.pApplicationInfo = &app;
    check(vkCreateInstance(&instance_info, nullptr, &gpu.instance), "vkCreateInstance");

    // A count of 1 asks for the first device only. With more devices present the call returns
    // VK_INCOMPLETE, which is accepted here; a count of 0 afterwards means that there is none.
    uint32_t count = 1;
    VkResult listed = vkEnumeratePhysicalDevices(gpu.instance, &count, &gpu.physical);
    if (count == 0 || (listed != VK_SUCCESS && listed != VK_INCOMPLETE)) fail("no Vulkan device");

    // Asked twice, as Vulkan's listing calls are: first with a null array for the number of
    // families, then to fill an array of that size.
    uint32_t families = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(gpu.physical, &families, nullptr);
    std::vector<VkQueueFamilyProperties> family(families);
    vkGetPhysicalDeviceQueueFamilyProperties(gpu.physical, &families, family.data());
    // Stops at the first family that can draw. Graphics queues also accept transfer commands, so
    // this single queue does the upload, the draw and the copy out. Reaching the end leaves the
    // index equal to the count, which the next test catches.
    while (gpu.queue_family < families &&
           !(family[gpu.queue_family].queueFlags & VK_QUEUE_GRAPHICS_BIT))
        gpu.queue_family++;
    if (gpu.queue_family == families) fail("the Vulkan device has no graphics queue");

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue_info.queueFamilyIndex = gpu.queue_family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    VkDeviceCreateInfo device_info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    device_info.queueCreateInfoCount = 1;
    device_info.pQueueCreateInfos = &queue_info;
    check(vkCreateDevice(gpu.physical, &device_info, nullptr, &gpu.device), "vkCreateDevice");
    // Index 0 is the one queue requested from this family above.
    vkGetDeviceQueue(gpu.device, gpu.queue_family, 0, &gpu.queue);

    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool_info.queueFamilyIndex = gpu.queue_family;
    check(vkCreateCommandPool(gpu.device, &pool_info, nullptr, &gpu.pool), "vkCreateCommandPool");
    return gpu;
}

// A buffer the host writes or reads, mapped for its whole life.
struct HostBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void *data = nullptr;
};

// Asks for memory that is both host visible and host coherent, so the host's writes need no flush
// and its reads no invalidate. The memory must be bound to the buffer before the GPU uses it, and
// it stays mapped, so data can be used until the program ends.
HostBuffer host_buffer(const Gpu &gpu, VkDeviceSize size, VkBufferUsageFlags usage) {
    HostBuffer host;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage;
    check(vkCreateBuffer(gpu.device, &info, nullptr, &host.buffer), "vkCreateBuffer");
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(gpu.device, host.buffer, &needs);
    host.memory = gpu.allocate(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                          VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    check(vkBindBufferMemory(gpu.device, host.buffer, host.memory, 0), "vkBindBufferMemory");
    check(vkMapMemory(gpu.device, host.memory, 0, VK_WHOLE_SIZE, 0, &host.data), "vkMapMemory");
    return host;
}

// Makes a 2D image with one mip level, one layer and one sample in optimal tiling. The host cannot
// address that layout directly, so pixels go in and out through buffers. It starts in the
// undefined layout, and its first use has to move it to another one. The memory handle is not
// kept; only the image is returned.
VkImage device_image(const Gpu &gpu, VkFormat format, Size size, VkImageUsageFlags usage) {
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {size.width, size.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage image;
    check(vkCreateImage(gpu.device, &info, nullptr, &image), "vkCreateImage");
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(gpu.device, image, &needs);
    check(vkBindImageMemory(gpu.device, image,
                            gpu.allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), 0),
          "vkBindImageMemory");
    return image;
}

// The format has to be the one the image was created with, since device_image does not ask for a
// mutable format. The range covers the image's only mip level and layer.
VkImageView image_view(const Gpu &gpu, VkImage image, VkFormat format) {
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView view;
    check(vkCreateImageView(gpu.device, &info, nullptr, &view), "vkCreateImageView");
    return view;
}

// Records a layout change that also orders the work around it: writes named by src_access in
// src_stage are made available before dst_stage performs dst_access. The from layout must be the
// image's current one, or undefined when its contents may be dropped. No queue ownership moves,
// since one queue does everything.
void transition(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to,
                VkAccessFlags src_access, VkAccessFlags dst_access, VkPipelineStageFlags src_stage,
                VkPipelineStageFlags dst_stage) {
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commands, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Vulkan takes codeSize in bytes although pCode points to 32-bit words, so the byte count of the
// file is passed unchanged.
VkShaderModule shader_module(const Gpu &gpu, const std::vector<char> &code) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = code.size();
    info.pCode = reinterpret_cast<const uint32_t *>(code.data());
    VkShaderModule module;
    check(vkCreateShaderModule(gpu.device, &info, nullptr, &module), "vkCreateShaderModule");
    return module;
}

// Copies the bytes into real words for the reflection, so that it reads them with the right
// alignment. Division by 4 drops an incomplete last word: 10 bytes give 2 words.
std::vector<uint32_t> as_words(const std::vector<char> &code) {
    std::vector<uint32_t> words(code.size() / 4);
    std::memcpy(words.data(), code.data(), words.size() * 4);
    return words;
}

} // namespace

// Checks everything that can be checked without a device first: options, shader bindings,
// parameter names and the frame's length. Then it makes the images, buffers and pipeline, records
// one command buffer, submits it, waits, and writes the mapped result. Any failure on the way
// leaves through fail.
int main(int argc, char **argv) {
    const Options options = parse_options(argc, argv);
    const std::vector<char> vertex_code = read_file(options.vertex);
    const std::vector<char> fragment_code = read_file(options.fragment);
    // Both stages fill the same object, so the checks that follow look at what the vertex and
    // fragment shaders declare together.
    SpirvReflection reflection;
    if (!reflect_spirv(as_words(vertex_code), reflection) ||
        !reflect_spirv(as_words(fragment_code), reflection))
        fail("not SPIR-V");
    if (reflection.ubo_binding != 0) fail("the uniform block with MVP is not at binding 0");
    // The count test comes first because operator[] on a map would insert a missing name with
    // binding 0. The descriptor layout below is fixed at bindings 0 and 2, so a shader that
    // differs has to be refused here.
    if (!reflection.bindings.count("Source") || reflection.bindings["Source"] != 2)
        fail("Source is not at binding 2");
    // The put helper skips names the block does not have, so a mistyped parameter would otherwise
    // be ignored and the picture drawn with a zero or default setting.
    for (const auto &[name, value] : options.parameters)
        if (!reflection.ubo_offsets.count(name)) fail("the shader has no parameter " + name);

    const bool rgb565 = options.source_format == "rgb565";
    // The 16-bit format has red in the top five bits, as RGB565 does. An XRGB8888 word stored
    // little-endian lies in memory as blue, green, red, X, which is the B8G8R8A8 order; the X byte
    // is then what the shader samples as alpha.
    const VkFormat source_format =
        rgb565 ? VK_FORMAT_R5G6B5_UNORM_PACK16 : VK_FORMAT_B8G8R8A8_UNORM;
    const VkFormat target_format = VK_FORMAT_R8G8B8A8_UNORM;
    const Size in = options.source_size, out = options.output_size;
    const std::vector<char> frame = read_file(options.source);
    // Rows are packed with no padding: 203 x 97 takes 39382 bytes as rgb565 and 78764 as xrgb8888.
    // Widening the width to size_t first keeps the product out of 32-bit arithmetic where size_t
    // is 64 bits.
    const size_t frame_bytes = size_t{in.width} * in.height * (rgb565 ? 2 : 4);
    if (frame.size() != frame_bytes)
        fail("the frame holds " + std::to_string(frame.size()) + " bytes, not " +
             std::to_string(frame_bytes));

    Gpu gpu = open_gpu();

    // The frame, through a staging buffer, into a sampled image.
    HostBuffer staging = host_buffer(gpu, frame_bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    // The write is done before vkQueueSubmit, and submission makes earlier host writes to coherent
    // memory visible to the device, so no barrier is recorded for the staging buffer. The same
    // holds for the uniform and vertex buffers.
    std::memcpy(staging.data, frame.data(), frame_bytes);
    VkImage source = device_image(gpu, source_format, in,
                                  VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    VkImageView source_view = image_view(gpu, source, source_format);
    VkSamplerCreateInfo sampler_info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    sampler_info.magFilter = VK_FILTER_NEAREST;
    sampler_info.minFilter = VK_FILTER_NEAREST;
    sampler_info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    // Coordinates outside 0 to 1 read the nearest edge pixel, so a shader that samples just past
    // the frame sees its border repeated.
    sampler_info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    VkSampler sampler;
    check(vkCreateSampler(gpu.device, &sampler_info, nullptr, &sampler), "vkCreateSampler");

    VkImage target =
        device_image(gpu, target_format, out,
                     VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    VkImageView target_view = image_view(gpu, target, target_format);
    // Four bytes for each output pixel, widened before multiplying. The same count sizes the
    // readback buffer and the file written at the end.
    const VkDeviceSize picture_bytes = VkDeviceSize{out.width} * out.height * 4;
    HostBuffer readback = host_buffer(gpu, picture_bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT);

    // The uniform block: every name the reflection found gets its value.
    HostBuffer ubo = host_buffer(gpu, 4096, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    // Members that put never writes read as zero in the shader instead of whatever the memory
    // held.
    std::memset(ubo.data, 0, 4096);
    // Copies the floats to the offset that reflection found for the name, and does nothing when
    // the shader's block lacks it. That lets the built-in names below be offered to every shader,
    // whether it declares them or not.
    auto put = [&](const std::string &name, std::vector<float> values) {
        if (reflection.ubo_offsets.count(name))
            std::memcpy(static_cast<char *>(ubo.data) + reflection.ubo_offsets[name], values.data(),
                        values.size() * sizeof(float));
    };
    // Column-major: x and y from [0, 1] to [-1, 1], Vulkan's y pointing down.
    put("MVP", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1});
    // Packs a size as width, height and their reciprocals: 203 x 97 becomes 203, 97, 1/203, 1/97.
    const auto size_vector = [](Size s) {
        return std::vector<float>{float(s.width), float(s.height), 1.0f / float(s.width),
                                  1.0f / float(s.height)};
    };
    put("SourceSize", size_vector(in));
    // With a single pass, the original frame and this pass's input are the same image, so both
    // names get the same size.
    put("OriginalSize", size_vector(in));
    put("OutputSize", size_vector(out));
    // Parameters are written as single floats, after the built-in names. Each name was already
    // checked against the block, so put finds an offset for all of them.
    for (const auto &[name, value] : options.parameters)
        put(name, {value});

    // A quad: Position (x, y, 0, 1) and TexCoord (u, v), (0, 0) at the top left.
    const float quad[] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    HostBuffer vertices = host_buffer(gpu, sizeof quad, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    std::memcpy(vertices.data, quad, sizeof quad);

    // Descriptors: the block at 0, Source at 2.
    VkDescriptorSetLayoutBinding layout_bindings[2] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
         VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}};
    VkDescriptorSetLayoutCreateInfo layout_info{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layout_info.bindingCount = 2;
    layout_info.pBindings = layout_bindings;
    VkDescriptorSetLayout set_layout;
    check(vkCreateDescriptorSetLayout(gpu.device, &layout_info, nullptr, &set_layout),
          "vkCreateDescriptorSetLayout");
    // Holds just what the single set needs, one descriptor of each kind in the layout.
    VkDescriptorPoolSize pool_sizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1},
                                          {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1}};
    VkDescriptorPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pool_info.maxSets = 1;
    pool_info.poolSizeCount = 2;
    pool_info.pPoolSizes = pool_sizes;
    VkDescriptorPool descriptor_pool;
    check(vkCreateDescriptorPool(gpu.device, &pool_info, nullptr, &descriptor_pool),
          "vkCreateDescriptorPool");
    VkDescriptorSetAllocateInfo set_info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    set_info.descriptorPool = descriptor_pool;
    set_info.descriptorSetCount = 1;
    set_info.pSetLayouts = &set_layout;
    VkDescriptorSet set;
    check(vkAllocateDescriptorSets(gpu.device, &set_info, &set), "vkAllocateDescriptorSets");
    // The range covers the whole buffer, so every offset written by put is within reach of the
    // shader.
    VkDescriptorBufferInfo ubo_descriptor{ubo.buffer, 0, VK_WHOLE_SIZE};
    // The layout named here must be the one the source image is in when the draw runs; the second
    // transition below puts it there.
    VkDescriptorImageInfo source_descriptor{sampler, source_view,
                                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    // Each write fills one binding of the set, and its type has to match the layout's entry for
    // that binding. The update is made before the set is bound in the command buffer.
    VkWriteDescriptorSet writes[2] = {{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET},
                                      {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}};
    writes[0].dstSet = set;
    writes[0].dstBinding = 0;
    writes[0].descriptorCount = 1;
    writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    writes[0].pBufferInfo = &ubo_descriptor;
    writes[1].dstSet = set;
    writes[1].dstBinding = 2;
    writes[1].descriptorCount = 1;
    writes[1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    writes[1].pImageInfo = &source_descriptor;
    vkUpdateDescriptorSets(gpu.device, 2, writes, 0, nullptr);

    // One colour attachment, left ready to copy out.
    VkAttachmentDescription attachment{};
    attachment.format = target_format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    // The clear at the start of the pass uses the value given in vkCmdBeginRenderPass. Since it
    // overwrites the whole target, starting from the undefined layout below loses nothing.
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // The render pass itself moves the target to this layout when it ends, which is the layout
    // vkCmdCopyImageToBuffer is told to expect.
    attachment.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    // The 0 is an index into pAttachments. The reference's place in pColorAttachments is also 0,
    // so the fragment shader's output at location 0 lands in the target.
    VkAttachmentReference colour_ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour_ref;
    VkRenderPassCreateInfo pass_info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    pass_info.attachmentCount = 1;
    pass_info.pAttachments = &attachment;
    pass_info.subpassCount = 1;
    pass_info.pSubpasses = &subpass;
    VkRenderPass render_pass;
    check(vkCreateRenderPass(gpu.device, &pass_info, nullptr, &render_pass), "vkCreateRenderPass");
    VkFramebufferCreateInfo framebuffer_info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebuffer_info.renderPass = render_pass;
    framebuffer_info.attachmentCount = 1;
    framebuffer_info.pAttachments = &target_view;
    framebuffer_info.width = out.width;
    framebuffer_info.height = out.height;
    framebuffer_info.layers = 1;
    VkFramebuffer framebuffer;
    check(vkCreateFramebuffer(gpu.device, &framebuffer_info, nullptr, &framebuffer),
          "vkCreateFramebuffer");

    // The pipeline: the pass's two stages over the quad, no blending.
    VkPipelineLayoutCreateInfo pipeline_layout_info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipeline_layout_info.setLayoutCount = 1;
    pipeline_layout_info.pSetLayouts = &set_layout;
    VkPipelineLayout pipeline_layout;
    check(vkCreatePipelineLayout(gpu.device, &pipeline_layout_info, nullptr, &pipeline_layout),
          "vkCreatePipelineLayout");
    // Both modules must have an entry point called main, since that name is passed for each stage.
    VkPipelineShaderStageCreateInfo stages[2] = {
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = shader_module(gpu, vertex_code);
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = shader_module(gpu, fragment_code);
    stages[1].pName = "main";
    // One vertex is 6 floats, 24 bytes: Position fills the first 16 at location 0, and TexCoord
    // the last 8 from offset 16 at location 1. These have to agree with the order of numbers in
    // quad.
    VkVertexInputBindingDescription vertex_binding{0, 6 * sizeof(float),
                                                   VK_VERTEX_INPUT_RATE_VERTEX};
    VkVertexInputAttributeDescription vertex_attributes[2] = {
        {0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 0},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, 4 * sizeof(float)}};
    VkPipelineVertexInputStateCreateInfo vertex_input{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertex_input.vertexBindingDescriptionCount = 1;
    vertex_input.pVertexBindingDescriptions = &vertex_binding;
    vertex_input.vertexAttributeDescriptionCount = 2;
    vertex_input.pVertexAttributeDescriptions = vertex_attributes;
    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    // The strip turns the four corners, listed as top left, top right, bottom left, bottom right,
    // into two triangles that share the diagonal. Another order would leave part of the target
    // uncovered.
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    // Covers the target exactly, with a positive height, so y = -1 from the MVP falls on the top
    // row. Viewport and scissor are fixed in the pipeline, so nothing sets them while recording.
    VkViewport viewport{0, 0, float(out.width), float(out.height), 0, 1};
    VkRect2D scissor{{0, 0}, {out.width, out.height}};
    VkPipelineViewportStateCreateInfo viewport_state{
        VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport_state.viewportCount = 1;
    viewport_state.pViewports = &viewport;
    viewport_state.scissorCount = 1;
    viewport_state.pScissors = &scissor;
    VkPipelineRasterizationStateCreateInfo raster{
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // With no culling, the winding of the strip's triangles does not matter.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    // Zero initialisation leaves blendEnable off, so the shader's output replaces the clear
    // colour. The write mask has to be set by hand, as a zero mask would write no channel; alpha
    // is included and reaches the file.
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                           VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blend_state{
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend_state.attachmentCount = 1;
    blend_state.pAttachments = &blend;
    // There is no depth-stencil state because the subpass has no such attachment.
    VkGraphicsPipelineCreateInfo pipeline_info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    pipeline_info.stageCount = 2;
    pipeline_info.pStages = stages;
    pipeline_info.pVertexInputState = &vertex_input;
    pipeline_info.pInputAssemblyState = &assembly;
    pipeline_info.pViewportState = &viewport_state;
    pipeline_info.pRasterizationState = &raster;
    pipeline_info.pMultisampleState = &multisample;
    pipeline_info.pColorBlendState = &blend_state;
    pipeline_info.layout = pipeline_layout;
    pipeline_info.renderPass = render_pass;
    VkPipeline pipeline;
    check(vkCreateGraphicsPipelines(gpu.device, VK_NULL_HANDLE, 1, &pipeline_info, nullptr,
                                    &pipeline),
          "vkCreateGraphicsPipelines");

    // Upload, draw, copy out: one command buffer, waited for.
    VkCommandBufferAllocateInfo command_info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    command_info.commandPool = gpu.pool;
    command_info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    command_info.commandBufferCount = 1;
    VkCommandBuffer commands;
    check(vkAllocateCommandBuffers(gpu.device, &command_info, &commands),
          "vkAllocateCommandBuffers");
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    check(vkBeginCommandBuffer(commands, &begin), "vkBeginCommandBuffer");

    // The image has no contents worth keeping, so the old layout is undefined and there is no
    // earlier access to wait for: hence the 0 and the top of the pipe.
    transition(commands, source, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
               VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
               VK_PIPELINE_STAGE_TRANSFER_BIT);
    // The zeroed bufferRowLength and bufferImageHeight mean tightly packed rows, which matches the
    // length check on the frame file.
    VkBufferImageCopy upload{};
    upload.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    upload.imageExtent = {in.width, in.height, 1};
    vkCmdCopyBufferToImage(commands, staging.buffer, source, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           1, &upload);
    // Makes the fragment shader wait until the copy has written the frame, and moves the image to
    // the layout its descriptor names.
    transition(commands, source, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
               VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
               VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);

    // Cleared to a colour no case draws, so a pixel left undrawn shows.
    VkClearValue clear{};
    // In the output file an undrawn pixel shows as the bytes 255, 0, 255, 0.
    clear.color = {{1.0f, 0.0f, 1.0f, 0.0f}};
    VkRenderPassBeginInfo pass_begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    pass_begin.renderPass = render_pass;
    pass_begin.framebuffer = framebuffer;
    pass_begin.renderArea = scissor;
    pass_begin.clearValueCount = 1;
    pass_begin.pClearValues = &clear;
    vkCmdBeginRenderPass(commands, &pass_begin, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1, &set,
                            0, nullptr);
    const VkDeviceSize no_offset = 0;
    vkCmdBindVertexBuffers(commands, 0, 1, &vertices.buffer, &no_offset);
    // Four vertices, one instance. Without an index buffer the corners are taken in the order they
    // have in quad.
    vkCmdDraw(commands, 4, 1, 0, 0);
    vkCmdEndRenderPass(commands);

    // Zero row length again packs the rows, so the buffer holds exactly picture_bytes with the top
    // row first.
    VkBufferImageCopy download{};
    download.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    download.imageExtent = {out.width, out.height, 1};
    vkCmdCopyImageToBuffer(commands, target, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer,
                           1, &download);
    // Coherent memory alone does not order the copy against the host's read; this makes the
    // transfer's writes available to the host. It works together with the fence wait, which tells
    // the host when they are done.
    VkMemoryBarrier to_host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                         &to_host, 0, nullptr, 0, nullptr);
    check(vkEndCommandBuffer(commands), "vkEndCommandBuffer");

    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence;
    check(vkCreateFence(gpu.device, &fence_info, nullptr, &fence), "vkCreateFence");
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    check(vkQueueSubmit(gpu.queue, 1, &submit, fence), "vkQueueSubmit");
    // The readback memory must not be read before this returns. The timeout is the largest
    // possible, so a slow software device is waited for and not reported as a failure.
    check(vkWaitForFences(gpu.device, 1, &fence, VK_TRUE, UINT64_MAX), "vkWaitForFences");

    std::ofstream picture(options.output, std::ios::binary);
    picture.write(static_cast<const char *>(readback.data), std::streamsize(picture_bytes));
    // This one test covers opening, writing and flushing, since a failure in any of them leaves
    // the stream in a failed state. Flushing here brings buffered write errors to light before the
    // program reports success.
    if (!picture.flush()) fail("cannot write " + options.output);
    // The process ends here; the driver frees what it made.
    vkDeviceWaitIdle(gpu.device);
    return 0;
}
