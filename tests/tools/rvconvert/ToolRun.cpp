/*
 * Runs a program in a child process, with its standard output and error sent to two files, and
 * returns both texts with the way it ended. runConverter takes the same path through runProgram.
 * The files are read back only after waitpid has seen the child end, so the texts are complete.
 * The other functions let a test read, write and split texts and make small images as input.
 */
#include "tests/tools/rvconvert/ToolRun.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/rvconvert/ImageCodec.h"
#include "tools/rvconvert/TextureExporter.h"

ToolResult runConverter(const std::vector<std::string>& args, const std::string& workDir) {
    return runProgram(RVCONVERT_PATH, args, workDir);
}

ToolResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
    ScratchDir capture;
    const std::string outPath = capture / "stdout", errPath = capture / "stderr";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The files are opened before chdir, so a relative capture path still counts from the
        // parent's folder, while a relative program path counts from workDir. _exit skips the exit
        // handlers and buffers copied from the parent. A program that cannot start shows as exit
        // code 127, not as an exception.
        if (out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ToolResult result;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) throw std::runtime_error("cannot run " + program);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.crashed = WIFSIGNALED(status);
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line end that closes the text adds no empty line, and an empty text gives no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string pngImage(unsigned char r, unsigned char g, unsigned char b) {
    const std::vector<std::uint8_t> bytes = rvconvert::ImageCodec::solidPng(r, g, b, 2, 2);
    return std::string(bytes.begin(), bytes.end());
}

std::string tgaImage(unsigned char r, unsigned char g, unsigned char b) {
    const aiTexel texels[4] = {{b, g, r, 255}, {b, g, r, 255}, {b, g, r, 255}, {b, g, r, 255}};
    const std::vector<std::uint8_t> bytes = rvconvert::TextureExporter::encodeTga(texels, 2, 2);
    return std::string(bytes.begin(), bytes.end());
}
